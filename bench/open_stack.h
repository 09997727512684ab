// The engine a drawing benchmark runs in: globals reset, the names and error lists made, a
// display and a dispatcher, and an open 1024 by 1024 stack of one card.
#pragma once

#include "graphics/gfx/gfx.h"
#include "images/image_rep.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

struct QKBenchOpenStack {
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    // Whether the stack opened on its card.
    bool ok = false;

    // The image rep cache only for the benchmarks that draw images.
    explicit QKBenchOpenStack(bool image_reps) {
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKDeletionPoolCreateRoot();
        if (image_reps)
            QKImageRepCacheInitialize();
        QKGfxInitialize();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        QKdispatcher->appendStack(stack);
        card = new QKCard;
        stack->addCard(card);
        stack->QKObject::setRect({0, 0, 1024, 1024});
        stack->open();
        ok = stack->getOpenCount() != 0 && stack->getCurrentCard() == card;
    }
};
