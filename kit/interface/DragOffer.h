#pragma once

// What a drag out of a view offers the desktop, made from the view's drag
// message and image, and the reply a drop target's answer becomes.

#include "InterfaceDefs.h"
#include "Messenger.h"
#include "Point.h"
#include "ServerPort.h"

class BBitmap;
class BMessage;

// A message that negotiates with B_COPY_TARGET among its "drag:actions" is
// offered as a file named by its "drag:clip_name"; any other offers nothing a
// target can take. The image's pixels follow the drawing mode: B_OP_ALPHA
// keeps each pixel's alpha, B_OP_COPY makes them all opaque, and the other
// modes leave out the pixels of B_TRANSPARENT_COLOR. offset, the point of
// the image under the pointer, is kept inside the image. A null or invalid
// image shows nothing.
DragOffer MakeDragOffer(const BMessage& message, BBitmap* image, drawing_mode mode, BPoint offset);

// Sends target a B_COPY_TARGET message for each file that a drop target
// named and the server made: "directory", the ref of its folder, and
// "name", its leaf name. Nothing is sent when the folder has gone.
DragSaved ReplyToCopyTarget(BMessenger target);
