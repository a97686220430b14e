/*
 * Holds the one process-wide pointer to the batch context in effect; it starts at, and falls back
 * to, an object that reports no running batch, so callers of CurrentBatch() need no null check.
 */
#include "shell/base/batch_context.h"

namespace crvn {

namespace {

// No batch interpreter: no batch file ever runs.
class NoBatch final : public BatchContext {
 public:
  int Depth() const override { return 0; }
  std::string_view Name() const override { return {}; }
  int LineNumber() const override { return 0; }
  bool Closed() const override { return false; }
  std::optional<std::string> Argument(int) const override { return std::nullopt; }
  int ArgumentCount() const override { return 0; }
  int ShiftCount() const override { return 0; }
  std::string_view SavedTitle() const override { return {}; }
  std::string PositionPrefix() const override { return {}; }
  void MessageReported(bool) override {}
  // Returns normally, so HandleCtrlC goes on to BreakUnwind.
  void CtrlCTyped() override {}
};

NoBatch gNoBatch;
BatchContext* gBatchContext = &gNoBatch;

}  // namespace

BatchContext& CurrentBatch() { return *gBatchContext; }
// Stores the bare pointer without taking ownership: the caller must keep the context alive until
// it installs another or passes nullptr.
void SetBatchContext(BatchContext* context) { gBatchContext = context ? context : &gNoBatch; }

}  // namespace crvn
