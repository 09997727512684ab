// Field keyboard editing on an open field over the test fonts: the key tables, keyDown's
// refusals, typing and its one growing undo record, deletion and joins, new lines, caret
// moves with and without shift, the locked field, cut keeping its text, paste and drop of
// paragraphs, deletion with undo, and the input-method composition.
#include "field_keys_world.h"

#include "objects/object_events.h"
#include "runtime/globals.h"
#include "text/field/field_key_tables.h"

namespace {

class FieldKeys : public FieldKeysWorld {};

TEST_F(FieldKeys, TheTablesChooseTheColumnByControlAndOptionAndFoldLetters) {
    struct Case {
        const QKFieldKeyBinding *table;
        uint32_t key, modifiers;
        uint8_t action;
    } cases[] = {
        {kQKFieldStandardKeys, kQKKeyHome, 0, 39},
        {kQKFieldStandardKeys, kQKKeyHome, kQKModifierControl, 42},
        {kQKFieldStandardKeys, kQKKeyEnd, kQKModifierControl | kQKModifierAlt, 18},
        {kQKFieldStandardKeys, kQKKeyEnd, kQKModifierAlt | kQKModifierShift, 46}, // shift is no column
        {kQKFieldStandardKeys, 'z', kQKModifierControl, 11},
        {kQKFieldStandardKeys, 'Z', kQKModifierControl, 11},
        {kQKFieldStandardKeys, kQKKeyBackspace, kQKModifierAlt, 11},
        {kQKFieldStandardKeys, kQKKeyWheelUp, 0, 49},
        {kQKFieldStandardKeys, kQKKeyWheelDown, 0, 50},
        {kQKFieldStandardKeys, kQKKeyPadTab, 0, 0}, // only the Emacs table binds it
        {kQKFieldStandardKeys, 'q', kQKModifierControl, 0},
        {kQKFieldEmacsKeys, kQKKeyPadTab, 0, 16},
        {kQKFieldEmacsKeys, 'K', kQKModifierControl, 13},
        {kQKFieldEmacsKeys, 'a', kQKModifierControl | kQKModifierAlt, 27},
        {kQKFieldEmacsKeys, kQKKeyDelete, 0, 1},
        {kQKFieldEmacsKeys, kQKKeyEnd, kQKModifierControl, 18},
        {kQKFieldEmacsKeys, 'z', kQKModifierControl, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKFieldLookupKeyAction(c.table, c.key, c.modifiers), c.action)
            << std::hex << c.key << " m" << c.modifiers << (c.table == kQKFieldEmacsKeys ? " emacs" : " standard");
    QKemacskeybindings = true;
    EXPECT_EQ(QKFieldCurrentKeyTable(), kQKFieldEmacsKeys);
    QKemacskeybindings = false;
    EXPECT_EQ(QKFieldCurrentKeyTable(), kQKFieldStandardKeys);
}

TEST_F(FieldKeys, ConsecutiveTypingIsOneRecordThatUndoRemovesAndRetypes) {
    Open(u"XYZ", 1);
    Type("a");
    Type("b");
    Type("c");
    EXPECT_EQ(TextOf(), u"XabcYZ");
    ASSERT_EQ(QKundolist->count(), 1u);
    ASSERT_EQ(QKundolist->getRecord()->kind, 6u);
    EXPECT_EQ(Edit()->start, 1);
    EXPECT_EQ(Edit()->length, 3);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"XYZ");
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"XabcYZ");
    // A third undo removes the typing again, and nothing of what follows it.
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"XYZ");
    EXPECT_EQ(Caret(), 1);
}

TEST_F(FieldKeys, TypingElsewhereStartsANewRecord) {
    Open(u"abcdef", 1);
    Type("x");
    field->editSelectRange(5, 5);
    Type("y");
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(Edit()->start, 5);
    EXPECT_EQ(Edit()->length, 1);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"axbcdef");
}

TEST_F(FieldKeys, TypingOverASelectionIsUndoneByOneUndo) {
    Open(u"hello world\nsecond line", 0);
    field->editSelectRange(6, 14); // "world\nse"
    Type("X");
    EXPECT_EQ(TextOf(), u"hello Xcond line");
    EXPECT_EQ(Paragraphs(), 1u);
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getRecord()->kind, 6u);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"hello world\nsecond line");
    EXPECT_EQ(Paragraphs(), 2u);
    EXPECT_EQ(Selection(), std::make_pair(6, 14)) << "the restored text is selected";
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"hello Xcond line");
}

TEST_F(FieldKeys, BackspaceAtAParagraphStartJoinsAndUndoSplitsAgain) {
    Open(u"ab\ncd", 3);
    EXPECT_TRUE(Key(kQKKeyBackspace));
    EXPECT_EQ(TextOf(), u"abcd");
    EXPECT_EQ(Caret(), 2);
    ASSERT_EQ(QKundolist->getRecord()->kind, 4u);
    EXPECT_TRUE(Edit()->line_break);
    EXPECT_EQ(Edit()->start, 2);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"ab\ncd");
    EXPECT_EQ(Paragraphs(), 2u);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"abcd") << "the restored break goes again";
}

TEST_F(FieldKeys, TypingTakesOverADeletionOnlyWhereItHappened) {
    // Typing where text was just deleted replaces it: one undo brings the text back.
    Open(u"ab\ncd", 3);
    EXPECT_TRUE(Key(kQKKeyBackspace));
    Type("x");
    EXPECT_EQ(TextOf(), u"abxcd");
    ASSERT_EQ(QKundolist->count(), 1u);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"ab\ncd");
    // Typing elsewhere after a deletion is its own edit; its undo leaves the deletion be.
    Open(u"abcdef", 6);
    EXPECT_TRUE(Key(kQKKeyBackspace));
    field->editSelectRange(0, 0);
    Type("X");
    EXPECT_EQ(TextOf(), u"Xabcde");
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"abcde");
}

TEST_F(FieldKeys, DeletionKeysAndTheirRecords) {
    struct Case {
        const char16_t *text;
        int32_t caret;
        uint32_t key, modifiers;
        const char16_t *after;
        bool recorded;
    } cases[] = {
        {u"abc def", 7, kQKKeyBackspace, 0, u"abc de", true},
        {u"abc def", 7, kQKKeyBackspace, kQKModifierControl, u"abc ", true},
        {u"abc def", 0, kQKKeyDelete, 0, u"bc def", true},
        {u"abc def", 0, kQKKeyDelete, kQKModifierControl, u" def", true},
        {u"ab\ncd", 2, kQKKeyDelete, 0, u"abcd", true},
        {u"ab\ncd", 0, kQKKeyBackspace, 0, u"ab\ncd", false}, // before the first character
        {u"ab\ncd", 5, kQKKeyDelete, 0, u"ab\ncd", false},    // after the last
    };
    for (const Case &c : cases) {
        Open(c.text, c.caret);
        QKmodifierstate = uint16_t(c.modifiers);
        EXPECT_TRUE(Key(c.key));
        QKmodifierstate = 0;
        EXPECT_EQ(TextOf(), c.after) << Utf8(c.text) << " at " << c.caret;
        EXPECT_EQ(!QKundolist->isEmpty(), c.recorded) << Utf8(c.text) << " at " << c.caret;
        if (c.recorded) {
            ASSERT_TRUE(QKundolist->undo());
            EXPECT_EQ(TextOf(), c.text) << "undo of " << Utf8(c.text) << " at " << c.caret;
        }
    }
}

TEST_F(FieldKeys, ReturnSplitsAtTheCaretAndLeavesNoRecord) {
    Open(u"abcd", 2);
    Type("x");
    EXPECT_TRUE(Key(kQKKeyReturn));
    EXPECT_EQ(TextOf(), u"abx\ncd");
    EXPECT_EQ(Caret(), 4);
    ASSERT_EQ(QKundolist->count(), 1u) << "the typing's record stays";
    EXPECT_EQ(Edit()->length, 1);
    Type("y");
    EXPECT_EQ(TextOf(), u"abx\nycd");
    EXPECT_EQ(Edit()->start, 4) << "typing after the break is a new record";
}

TEST_F(FieldKeys, ReturnOnTheLastVisibleLineOfAnAutoTabFieldAddsNoLine) {
    Open(u"one\ntwo", 7);
    field->setFlag(true, kQKFieldFlagAutoTab);
    field->setRect(QKRectangle{0, 0, 1000, 30});
    EXPECT_TRUE(Key(kQKKeyReturn)) << "the card moves the focus instead (none here)";
    EXPECT_EQ(TextOf(), u"one\ntwo");
    field->setRect(QKRectangle{0, 0, 1000, 400});
    EXPECT_TRUE(Key(kQKKeyReturn));
    EXPECT_EQ(TextOf(), u"one\ntwo\n") << "with room below, a new line";
}

TEST_F(FieldKeys, UndoKeysOfTheStandardTable) {
    struct Case {
        uint32_t key, modifiers;
    } cases[] = {{'z', kQKModifierControl}, {kQKKeyBackspace, kQKModifierAlt}, {kQKKeyUndo, 0}};
    for (const Case &c : cases) {
        Open(u"", 0);
        Type("ab");
        QKmodifierstate = uint16_t(c.modifiers);
        EXPECT_TRUE(Key(c.key, c.key == 'z' ? "z" : ""));
        QKmodifierstate = 0;
        EXPECT_EQ(TextOf(), u"") << std::hex << c.key;
    }
}

TEST_F(FieldKeys, RefusedKeysReachNeitherTheTextNorTheUndoList) {
    Open(u"abc", 3);
    QKmodifierstate = kQKModifierControl;
    EXPECT_FALSE(Key('q', "q")) << "control with an unbound printable key";
    QKmodifierstate = kQKModifierAlt;
    EXPECT_FALSE(Key('q', "q"));
    QKmodifierstate = 0;
    EXPECT_FALSE(Key(kQKKeyEscape));
    EXPECT_FALSE(Key(kQKKeyInsert)) << "no action and no text";
    EXPECT_EQ(TextOf(), u"abc");
    EXPECT_TRUE(QKundolist->isEmpty());
    // A field without the focus refuses typing; the wheel is looked up anyway.
    field->setState(false, kQKObjectStateFocused);
    EXPECT_FALSE(Key('a', "a"));
    EXPECT_TRUE(Key(kQKKeyWheelDown));
    EXPECT_EQ(TextOf(), u"abc");
    // So does a field while an import runs.
    field->setState(true, kQKObjectStateFocused | kQKFieldStateImporting);
    EXPECT_FALSE(Key(kQKKeyWheelDown));
}

TEST_F(FieldKeys, ControlKDoesNothingInTheEmacsBindingsAndDeletesWithControlD) {
    QKemacskeybindings = true;
    Open(u"abc", 1);
    QKmodifierstate = kQKModifierControl;
    EXPECT_TRUE(Key('k', "k"));
    EXPECT_EQ(TextOf(), u"abc");
    EXPECT_TRUE(QKundolist->isEmpty());
    EXPECT_TRUE(Key('d', "d"));
    EXPECT_EQ(TextOf(), u"ac");
    EXPECT_TRUE(Key('e', "e")) << "end of line";
    EXPECT_EQ(Caret(), 2);
    QKmodifierstate = 0;
    QKemacskeybindings = false;
}

TEST_F(FieldKeys, ShiftInsertPastesThroughTheDispatcherInsteadOfTyping) {
    Open(u"abc", 1);
    QKmodifierstate = kQKModifierShift;
    EXPECT_TRUE(Key(kQKKeyInsert));
    QKmodifierstate = 0;
    // The dispatcher's clipboard holds nothing here: the key is used and nothing changes.
    EXPECT_EQ(TextOf(), u"abc");
    EXPECT_TRUE(QKundolist->isEmpty());
}

TEST_F(FieldKeys, ALockedFieldUsesEditingKeysWithoutEditingButStillMoves) {
    Open(u"abc", 1);
    field->setFlag(true, kQKFieldFlagLockText);
    for (uint32_t key : {uint32_t('x'), uint32_t(kQKKeyBackspace), uint32_t(kQKKeyDelete), uint32_t(kQKKeyReturn)})
        EXPECT_TRUE(Key(key, key == 'x' ? "x" : "")) << std::hex << key;
    EXPECT_EQ(TextOf(), u"abc");
    EXPECT_TRUE(QKundolist->isEmpty());
    QKtextarrows = true;
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_EQ(Caret(), 2);
}

TEST_F(FieldKeys, CaretMovesCrossParagraphsAndShiftExtendsTheSelection) {
    QKtextarrows = true;
    Open(u"ab\ncd", 2);
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_EQ(Caret(), 3) << "over the break to the next paragraph's start";
    EXPECT_TRUE(Key(kQKKeyLeft));
    EXPECT_TRUE(Key(kQKKeyLeft));
    EXPECT_EQ(Caret(), 1);
    QKmodifierstate = kQKModifierShift;
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    EXPECT_TRUE(Key(kQKKeyLeft));
    EXPECT_EQ(Selection(), std::make_pair(1, 3)) << "the moving end follows the caret";
    QKmodifierstate = 0;
    // Without shift a left move collapses the selection to its start, a right one to its end.
    EXPECT_TRUE(Key(kQKKeyLeft));
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    QKmodifierstate = kQKModifierControl;
    EXPECT_TRUE(Key(kQKKeyEnd));
    EXPECT_EQ(Caret(), 5) << "control+End: the end of the text";
    EXPECT_TRUE(Key(kQKKeyHome));
    EXPECT_EQ(Caret(), 0);
    QKmodifierstate = 0;
    // Typing over the selection the shift moves made replaces it.
    QKmodifierstate = kQKModifierShift;
    EXPECT_TRUE(Key(kQKKeyDown));
    QKmodifierstate = 0;
    Type("Z");
    EXPECT_EQ(TextOf(), u"Zcd") << "from the start down one line takes the first paragraph and its break";
}

TEST_F(FieldKeys, ArrowsInAListMoveTheHilitedLine) {
    QKtextarrows = true;
    Open(u"one\ntwo\nthree", 0);
    field->setFlag(true, kQKFieldFlagListBehavior);
    field->setRect(QKRectangle{0, 0, 300, 200});
    field->editRelayoutAll();
    const uint32_t first[] = {1};
    field->setHilitedLines(first, 1, false);
    ASSERT_EQ(field->firstHilitedLine(), 1u);
    EXPECT_TRUE(Key(kQKKeyDown));
    EXPECT_EQ(field->firstHilitedLine(), 2u);
    EXPECT_TRUE(Key(kQKKeyDown));
    EXPECT_EQ(field->firstHilitedLine(), 3u);
    EXPECT_TRUE(Key(kQKKeyUp));
    EXPECT_EQ(field->firstHilitedLine(), 2u);
    EXPECT_EQ(TextOf(), u"one\ntwo\nthree");
}

TEST_F(FieldKeys, ArrowsWithoutTextArrowsGoOnlyToTheKeyMessages) {
    QKtextarrows = false;
    Open(u"abc", 1);
    Key(kQKKeyRight);
    EXPECT_EQ(Caret(), 1);
    QKtextarrows = true;
}

TEST_F(FieldKeys, CutKeepsTheTextWhileTheClipboardCannotStoreIt) {
    Open(u"abcdef", 0);
    field->editSelectRange(1, 4);
    QKmodifierstate = kQKModifierControl;
    EXPECT_TRUE(Key('x', "x"));
    EXPECT_TRUE(Key(kQKKeyCut));
    QKmodifierstate = 0;
    EXPECT_EQ(TextOf(), u"abcdef");
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    EXPECT_TRUE(QKundolist->isEmpty());
}

TEST_F(FieldKeys, TabTypesATabWithTabStopsAndMovesTheFocusWithout) {
    Open(u"ab", 2);
    const uint16_t stops[] = {40};
    ASSERT_TRUE(field->setTabStops(stops, 1));
    EXPECT_TRUE(Key(kQKKeyTab));
    EXPECT_EQ(TextOf(), u"ab\t");
    ASSERT_TRUE(field->setTabStops(nullptr, 0));
    EXPECT_TRUE(Key(kQKKeyTab)) << "no card to move the focus on: the key is still used";
    EXPECT_EQ(TextOf(), u"ab\t");
}

TEST_F(FieldKeys, PasteReplacesTheSelectionAsOneRecord) {
    Open(u"hello world", 0);
    field->editSelectRange(6, 11);
    field->pasteParagraphs(Ring({u"big", u"wide"}), true);
    EXPECT_EQ(TextOf(), u"hello big\nwide");
    EXPECT_EQ(Caret(), 14);
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getRecord()->kind, 6u);
    EXPECT_EQ(Edit()->length, 8);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"hello world");
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"hello big\nwide");
    // A locked field takes nothing (and the ring is deleted as asked).
    field->setFlag(true, kQKFieldFlagLockText);
    field->pasteParagraphs(Ring({u"no"}), true);
    EXPECT_EQ(TextOf(), u"hello big\nwide");
}

TEST_F(FieldKeys, ADropMovesTheSelectionAndUndoMovesItBack) {
    Open(u"abcdef", 0);
    field->editSelectRange(1, 3); // "bc"
    field->replaceSelectionWithParagraphs(Ring({u"bc"}), 5);
    EXPECT_EQ(TextOf(), u"adebcf");
    EXPECT_EQ(Selection(), std::make_pair(3, 5));
    ASSERT_EQ(QKundolist->getRecord()->kind, 7u);
    EXPECT_EQ(Edit()->start, 3);
    EXPECT_EQ(Edit()->second, 1);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"abcdef");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"adebcf");
    // A drop before the selection lands where it points.
    Open(u"abcdef", 0);
    field->editSelectRange(4, 6);
    field->replaceSelectionWithParagraphs(Ring({u"ef"}), 1);
    EXPECT_EQ(TextOf(), u"aefbcd");
}

TEST_F(FieldKeys, DeleteRangeWithUndoKeepsTheEarlierRecords) {
    Open(u"one\ntwo\nthree", 0);
    QKField other;
    ASSERT_TRUE(QKundolist->add(&other, QKUndoRecord{}));
    // Two ranges, each at offsets of the text the one before left: undo takes the later
    // first, redo the earlier first.
    field->deleteRangeWithUndo(0, 4);
    field->deleteRangeWithUndo(0, 4);
    EXPECT_EQ(TextOf(), u"three");
    ASSERT_EQ(QKundolist->count(), 3u) << "the other object's record stays";
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"one\ntwo\nthree");
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(TextOf(), u"three");
    QKundolist->freeAll();
}

TEST_F(FieldKeys, CompositionReplacesItsTextAndLeavesNoRecordUntilCommitted) {
    Open(u"ab", 1);
    QKField::Composition &state = QKField::composition();
    field->startComposition();
    field->typeText(Text16(u"k"), 0);
    field->typeText(Text16(u"\u304b\u306a"), 0);
    EXPECT_EQ(TextOf(), u"a\u304b\u306ab");
    EXPECT_EQ(state.start, 1);
    EXPECT_EQ(state.length, 2);
    EXPECT_TRUE(QKundolist->isEmpty());
    field->setCompositionCursor(1);
    EXPECT_EQ(Caret(), 2) << "the caret follows the composition's cursor";
    QKRectangle first, second, none;
    EXPECT_TRUE(field->getCompositionRect(first, 0));
    EXPECT_TRUE(field->getCompositionRect(second, 2));
    EXPECT_GT(second.x, first.x);
    EXPECT_FALSE(field->getCompositionRect(none, 3)) << "beyond the composition";
    // The commit: the composed text goes, the result is typed.
    field->stopComposition(true, false);
    EXPECT_FALSE(state.composing);
    EXPECT_FALSE(field->getCompositionRect(none, 0));
    EXPECT_EQ(TextOf(), u"ab");
    field->typeText(Text16(u"\u4eee"), 0);
    EXPECT_EQ(TextOf(), u"a\u4eeeb");
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(Edit()->length, 1);
    // A key that is not typing ends a composition keeping its text.
    field->startComposition();
    field->typeText(Text16(u"z"), 0);
    QKtextarrows = true;
    EXPECT_TRUE(Key(kQKKeyRight));
    EXPECT_FALSE(state.composing);
    EXPECT_EQ(TextOf(), u"a\u4eeezb");
    // Emptied by the input method, a composition takes its text away.
    field->startComposition();
    field->typeText(Text16(u"q"), 0);
    field->typeText(Text16(u""), 0);
    EXPECT_EQ(TextOf(), u"a\u4eeezb");
    field->stopComposition(true, false);
}

TEST_F(FieldKeys, TheKeptCaretOffsetFollowsChangesBeforeTheFocus) {
    // The focus paragraph's offset is kept once a key asks for it; each change below moves
    // the text before that paragraph without a key, then the caret goes back to the third
    // paragraph, whose offset must be summed anew. The undo record of the next typing
    // starts at the caret.
    struct Case {
        const char *name;
        void (*change)(QKField *field);
        int32_t grown; // units added before the third paragraph
    } cases[] = {
        {"range replaced", [](QKField *f) { f->replaceTextRange(0, 0, 1, QKStringMakeConstant("XYZ"), true); }, 2},
        {"typed by a click into the first paragraph",
         [](QKField *f) {
             f->editSelectRange(1, 1);
             f->insertAtFocus(QKStringMakeConstant("12"));
         },
         2},
        {"line break inserted at a click", [](QKField *f) {
             f->editSelectRange(0, 0);
             f->insertAtFocus(QKStringMakeConstant("\n"));
         },
         1},
        {"range removed", [](QKField *f) { f->editRemoveRange(0, 3); }, -3},
        {"text deleted with undo", [](QKField *f) { f->deleteRangeWithUndo(3, 5); }, -2},
    };
    for (const Case &c : cases) {
        Open(u"aa\nbbb\ncccc", 9); // the caret after "c" of the third paragraph
        EXPECT_EQ(Caret(), 9) << c.name;
        c.change(field);
        int32_t caret = 9 + c.grown;
        field->editSelectRange(caret, caret);
        EXPECT_EQ(Caret(), caret) << c.name;
        QKundolist->freeAll();
        Type("q");
        ASSERT_NE(Edit(), nullptr) << c.name;
        EXPECT_EQ(Edit()->start, caret) << c.name;
    }
    // Another text whose paragraphs may take the same places in memory.
    Open(u"a\nb\nc", 4);
    EXPECT_EQ(Caret(), 4);
    Open(u"aaaaaaaa\nb\nc", 11);
    EXPECT_EQ(Caret(), 11);
    // Undo puts the text back before the focus: the offset follows.
    Open(u"aa\nbbb\ncccc", 1);
    Type("zz");
    field->editSelectRange(9 + 2, 9 + 2);
    EXPECT_EQ(Caret(), 11);
    ASSERT_TRUE(QKundolist->undo());
    field->editSelectRange(9, 9);
    EXPECT_EQ(Caret(), 9);
}

} // namespace
