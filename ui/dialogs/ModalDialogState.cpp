/*
 * Holds the single open-dialog flag; beginModal and endModal change it only for the outermost
 * caller, and every change reaches observers later from the message loop.
 */
#include "ui/dialogs/ModalDialogState.h"

namespace ui
{
ModalDialogState::~ModalDialogState()
{
    // Drops any queued notification, so none arrives after the singleton is gone.
    cancelPendingUpdate();
}

void ModalDialogState::setModalDialogOpen(bool open)
{
    modalDialogOpen = open;
    triggerAsyncUpdate();
}

void ModalDialogState::beginModal(bool& wasAlreadyOpen)
{
    wasAlreadyOpen = modalDialogOpen;
    if (!wasAlreadyOpen)
        setModalDialogOpen(true);
}

void ModalDialogState::endModal(bool wasAlreadyOpen)
{
    if (!wasAlreadyOpen)
        setModalDialogOpen(false);
}

void ModalDialogState::handleAsyncUpdate()
{
    callListeners([](ModalDialogStateObserver& observer) { observer.modalDialogStateChanged(); });
}
} // namespace ui
