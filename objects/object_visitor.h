// A walker over the object tree: one operation per kind of object, each answering whether
// the walk goes on. The per-kind operations fall back on onObject (controls on onControl);
// four of them (slots 4, 5, 10 and 11, 12) are called by no object and exist to keep the
// table's order.
#pragma once

class QKObject;
class QKParagraph;
class QKBlock;

class QKObjectVisitor {
public:
    virtual ~QKObjectVisitor();                       // 0
    virtual bool onObject(QKObject *object);          // 1
    virtual bool onControl(QKObject *control);        // 2
    virtual bool onStack(QKObject *stack);            // 3
    virtual bool onAudioClip(QKObject *clip);         // 4 (no caller)
    virtual bool onVideoClip(QKObject *clip);         // 5 (no caller)
    virtual bool onCard(QKObject *card);              // 6
    virtual bool onGroup(QKObject *group);            // 7
    virtual bool onField(QKObject *field);            // 8
    virtual bool onButton(QKObject *button);          // 9
    virtual bool onImage(QKObject *image);            // 10 (no caller)
    virtual bool onScrollbar(QKObject *scrollbar);    // 11 (no caller)
    virtual bool onPlayer(QKObject *player);          // 12 (no caller)
    virtual bool onParagraph(QKParagraph *paragraph); // 13
    virtual bool onBlock(QKBlock *block);             // 14
    virtual bool onStyledText(QKObject *text);        // 15
};
