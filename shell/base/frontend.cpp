/*
 * Holds the active front end by pointer, without owning it; null until set.
 */
#include "shell/base/frontend.h"

namespace crvn {

namespace {
FrontEnd* gActive = nullptr;
}  // namespace

FrontEnd& ActiveFrontEnd() { return *gActive; }
void SetFrontEnd(FrontEnd* frontEnd) { gActive = frontEnd; }

}  // namespace crvn
