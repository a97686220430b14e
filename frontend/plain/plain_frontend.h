#pragma once
// The plain front end: no screen layer of its own. A standard handle is the
// console only when it is a terminal; console output carries colours as SGR
// sequences. On a terminal it is also the screen buffer's client, so that
// the screen commands draw on the terminal.

namespace crvn {

class FrontEnd;
class ScreenClient;

FrontEnd& PlainFrontEnd();
ScreenClient& PlainScreenClient();

}  // namespace crvn
