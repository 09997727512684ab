// The object visitor's base operations (see object_visitor.h).
#include "objects/object_visitor.h"

QKObjectVisitor::~QKObjectVisitor() {}
// The end of the fallback chain: a kind that no override handles lets the walk go on.
bool QKObjectVisitor::onObject(QKObject *) { return true; }
bool QKObjectVisitor::onControl(QKObject *control) { return onObject(control); }
bool QKObjectVisitor::onStack(QKObject *stack) { return onObject(stack); }
bool QKObjectVisitor::onAudioClip(QKObject *clip) { return onObject(clip); }
bool QKObjectVisitor::onVideoClip(QKObject *clip) { return onObject(clip); }
bool QKObjectVisitor::onCard(QKObject *card) { return onObject(card); }
// Controls fall back in two steps, through onControl and then onObject. The calls are virtual, so
// an overridden onControl receives these kinds, and onObject then sees them only if that override
// passes them on.
bool QKObjectVisitor::onGroup(QKObject *group) { return onControl(group); }
bool QKObjectVisitor::onField(QKObject *field) { return onControl(field); }
bool QKObjectVisitor::onButton(QKObject *button) { return onControl(button); }
bool QKObjectVisitor::onImage(QKObject *image) { return onControl(image); }
bool QKObjectVisitor::onScrollbar(QKObject *scrollbar) { return onControl(scrollbar); }
bool QKObjectVisitor::onPlayer(QKObject *player) { return onControl(player); }
// Paragraphs and blocks do not reach onObject; a walker must override these two to see them.
bool QKObjectVisitor::onParagraph(QKParagraph *) { return true; }
bool QKObjectVisitor::onBlock(QKBlock *) { return true; }
bool QKObjectVisitor::onStyledText(QKObject *text) { return onObject(text); }
