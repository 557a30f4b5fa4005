/*
 * Asks the server for the screen's frame and scale once, at construction.
 */
#include "Screen.h"

#include "ServerPort.h"

BScreen::BScreen(BWindow*) : frame(server_port().ScreenFrame()), scale(server_port().Scale()) {}
