/*
 * Makes one method call to the login manager over the system bus and turns its outcome into a
 * LoginManagerReply. CallLoginManager first gets the table of libdbus functions, which is filled
 * once and then shared by later calls. A Call object made for that one request then connects,
 * sends the message and works the connection until an answer is there. Whatever it acquired on the
 * way is released by its destructor, on early returns and exceptions too.
 */
#include "platform/logind.h"

#include <dbus/dbus.h>

#include <string>

#include "platform/module.h"

namespace crvn::platform {

namespace {

// The libdbus calls used, looked up when first needed (the shell is not
// linked with libdbus: only REBOOT asks for it).
struct Dbus {
  // The types come from the libdbus header through decltype, which does not evaluate its operand
  // and so creates no link dependency. A new entry also needs its line in LoadDbus, or it stays
  // null.
  decltype(&dbus_error_init) errorInit = nullptr;
  decltype(&dbus_error_free) errorFree = nullptr;
  decltype(&dbus_error_is_set) errorIsSet = nullptr;
  decltype(&dbus_bus_get_private) busGetPrivate = nullptr;
  decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect = nullptr;
  decltype(&dbus_connection_close) connectionClose = nullptr;
  decltype(&dbus_connection_unref) connectionUnref = nullptr;
  decltype(&dbus_connection_send_with_reply) sendWithReply = nullptr;
  decltype(&dbus_connection_read_write_dispatch) readWriteDispatch = nullptr;
  decltype(&dbus_message_new_method_call) newMethodCall = nullptr;
  decltype(&dbus_message_append_args) appendArgs = nullptr;
  decltype(&dbus_message_set_allow_interactive_authorization) allowInteractive = nullptr;
  decltype(&dbus_message_get_args) getArgs = nullptr;
  decltype(&dbus_message_unref) messageUnref = nullptr;
  decltype(&dbus_set_error_from_message) errorFromMessage = nullptr;
  decltype(&dbus_pending_call_get_completed) pendingCompleted = nullptr;
  decltype(&dbus_pending_call_steal_reply) pendingStealReply = nullptr;
  decltype(&dbus_pending_call_cancel) pendingCancel = nullptr;
  decltype(&dbus_pending_call_unref) pendingUnref = nullptr;
};

const Dbus* LoadDbus() {
  // The initializer of a static local runs once, even with several threads. A failed load is
  // remembered as well: later calls get the same nullptr without another try.
  static const Dbus* loaded = []() -> const Dbus* {
    static Dbus d;
    void* module = LoadModule("libdbus-1.so.3");
    if (!module) return nullptr;
    // The chain stops at the first missing symbol. The table may then be partly filled, but
    // nullptr is returned in its place, so a caller that gets a table can use every entry
    // unchecked.
    const bool complete =
        ResolveSymbol(module, "dbus_error_init", d.errorInit) &&
        ResolveSymbol(module, "dbus_error_free", d.errorFree) &&
        ResolveSymbol(module, "dbus_error_is_set", d.errorIsSet) &&
        ResolveSymbol(module, "dbus_bus_get_private", d.busGetPrivate) &&
        ResolveSymbol(module, "dbus_connection_set_exit_on_disconnect", d.setExitOnDisconnect) &&
        ResolveSymbol(module, "dbus_connection_close", d.connectionClose) &&
        ResolveSymbol(module, "dbus_connection_unref", d.connectionUnref) &&
        ResolveSymbol(module, "dbus_connection_send_with_reply", d.sendWithReply) &&
        ResolveSymbol(module, "dbus_connection_read_write_dispatch", d.readWriteDispatch) &&
        ResolveSymbol(module, "dbus_message_new_method_call", d.newMethodCall) &&
        ResolveSymbol(module, "dbus_message_append_args", d.appendArgs) &&
        ResolveSymbol(module, "dbus_message_set_allow_interactive_authorization",
                      d.allowInteractive) &&
        ResolveSymbol(module, "dbus_message_get_args", d.getArgs) &&
        ResolveSymbol(module, "dbus_message_unref", d.messageUnref) &&
        ResolveSymbol(module, "dbus_set_error_from_message", d.errorFromMessage) &&
        ResolveSymbol(module, "dbus_pending_call_get_completed", d.pendingCompleted) &&
        ResolveSymbol(module, "dbus_pending_call_steal_reply", d.pendingStealReply) &&
        ResolveSymbol(module, "dbus_pending_call_cancel", d.pendingCancel) &&
        ResolveSymbol(module, "dbus_pending_call_unref", d.pendingUnref);
    return complete ? &d : nullptr;
  }();
  return loaded;
}

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kObject = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";
// How often the caller's wait runs while an answer is awaited.
constexpr int kWaitSliceMs = 100;
// A question is answered at once; a request may wait for a password dialog.
constexpr int kQuestionTimeoutMs = 25000;

// What the bus and the manager answer when there is no manager to ask (a
// system bus without logind, a logind without the method).
bool MeansUnreachable(std::string_view name) {
  // Names are compared whole. An error outside this list, such as AccessDenied, counts as a
  // failure of the method.
  for (std::string_view absent :
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownObject",
        "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.NoServer",
        "org.freedesktop.DBus.Error.Disconnected"})
    if (name == absent) return true;
  return false;
}

// Owns what one call holds, so that an abandoned wait gives all of it back.
class Call {
 public:
  explicit Call(const Dbus& d) : d_(d) { d_.errorInit(&error_); }
  // Members are null until Run reaches them, so this works from any point of a call. A pending
  // call without an answer is cancelled before its reference is dropped, and a private connection
  // has to be closed before its last reference goes.
  ~Call() {
    if (reply_) d_.messageUnref(reply_);
    if (pending_) {
      if (!d_.pendingCompleted(pending_)) d_.pendingCancel(pending_);
      d_.pendingUnref(pending_);
    }
    if (message_) d_.messageUnref(message_);
    if (connection_) {
      d_.connectionClose(connection_);
      d_.connectionUnref(connection_);
    }
    d_.errorFree(&error_);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Runs once per object, because the members it fills are released only by the destructor. The
  // reply starts as kUnreachable with no error text, and the plain early returns below hand it
  // back that way.
  LoginManagerReply Run(std::string_view method, std::optional<bool> interactive,
                        const std::function<void()>& wait) {
    LoginManagerReply reply;
    // A connection of its own, closed afterwards, and one whose end does not
    // end the shell (libdbus's default for the shared one).
    connection_ = d_.busGetPrivate(DBUS_BUS_SYSTEM, &error_);
    if (!connection_) return Failure(reply, LoginManagerReply::Status::kUnreachable);
    d_.setExitOnDisconnect(connection_, false);

    // A string_view need not end in a null character, which libdbus expects of a name.
    const std::string name(method);
    message_ = d_.newMethodCall(kService, kObject, kInterface, name.c_str());
    if (!message_) return reply;
    if (interactive) {
      // libdbus reads a boolean argument through a pointer to its own wider type, so the address
      // of a C++ bool would not do.
      dbus_bool_t value = *interactive;
      if (!d_.appendArgs(message_, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID)) return reply;
      // The bus's own flag says the same as the argument.
      d_.allowInteractive(message_, value);
    }
    // The presence of the argument decides, not its value: a call with false gets the infinite
    // timeout too.
    const int timeout = interactive ? DBUS_TIMEOUT_INFINITE : kQuestionTimeoutMs;
    // libdbus can report success and still leave the pending call null when the connection is
    // already closed, so both are tested.
    if (!d_.sendWithReply(connection_, message_, &pending_, timeout) || !pending_) return reply;
    // Dispatching is what marks the pending call completed. Each round blocks for at most one
    // slice, so wait gets its turn while the bus is silent; if it throws, the destructor cleans
    // up.
    while (!d_.pendingCompleted(pending_)) {
      if (!d_.readWriteDispatch(connection_, kWaitSliceMs)) break;  // the bus went away
      if (wait) wait();
    }
    // Asked again because the loop also ends by the break, and an answer may have arrived together
    // with the end of the connection.
    if (!d_.pendingCompleted(pending_)) {
      reply.error = "The system bus closed the connection";
      return reply;
    }
    // The reply now belongs to this object, which has to release it.
    reply_ = d_.pendingStealReply(pending_);
    if (!reply_) return reply;
    // True only for an error reply, whose name and message are then copied into error_. That must
    // be unset beforehand, as it is here: a failed connection has returned already.
    if (d_.errorFromMessage(&error_, reply_)) {
      const bool absent = error_.name && MeansUnreachable(error_.name);
      return Failure(reply, absent ? LoginManagerReply::Status::kUnreachable
                                   : LoginManagerReply::Status::kFailed);
    }
    reply.status = LoginManagerReply::Status::kAnswered;
    if (!interactive) {
      // The text points into the reply message, so it is copied before that message is released.
      // An answer without a text still counts as answered, with an empty value.
      const char* text = nullptr;
      if (d_.getArgs(reply_, &error_, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
        reply.value = text;
    }
    return reply;
  }

 private:
  // The error's own message (the system's reason), else its name.
  LoginManagerReply& Failure(LoginManagerReply& reply, LoginManagerReply::Status status) {
    reply.status = status;
    if (d_.errorIsSet(&error_))
      reply.error = error_.message && *error_.message ? error_.message : error_.name;
    return reply;
  }

  const Dbus& d_;
  DBusError error_;
  DBusConnection* connection_ = nullptr;
  DBusMessage* message_ = nullptr;
  DBusPendingCall* pending_ = nullptr;
  DBusMessage* reply_ = nullptr;
};

}  // namespace

LoginManagerReply CallLoginManager(std::string_view method, std::optional<bool> interactive,
                                   const std::function<void()>& wait) {
  const Dbus* d = LoadDbus();
  // The status keeps its default, kUnreachable, as for a machine without a login manager.
  if (!d) {
    LoginManagerReply reply;
    reply.error = "libdbus-1.so.3 cannot be loaded";
    return reply;
  }
  Call call(*d);
  return call.Run(method, interactive, wait);
}

}  // namespace crvn::platform
