/*
 * Requests the pulse and resize events that the displays depend on.
 */
#include "MonitorView.h"

MonitorView::MonitorView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS)
{
}

MonitorView::~MonitorView() = default;
