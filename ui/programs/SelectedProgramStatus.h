#pragma once

#include "data/CurrentProgramData.h"
#include "ui/kit/SelectionStatus.h"

namespace ui
{
class SelectedProgramStatusObserver
{
public:
    virtual ~SelectedProgramStatusObserver() = default;
    virtual void selectedProgramStatusChanged() = 0;
};

// The selected rows of the program table (program numbers 0 to 499).
class SelectedProgramStatus : public RowSelectionStatus<SelectedProgramStatus, SelectedProgramStatusObserver,
                                                        &SelectedProgramStatusObserver::selectedProgramStatusChanged>
{
public:
    // The current program starts as the selected one. At start-up, before the current program exists.
    static void connectCurrentProgram()
    {
        x47390_data::CurrentProgramData::selectedRows = [] { return getInstance()->selection; };
    }

private:
    friend class Singleton<SelectedProgramStatus>;
    SelectedProgramStatus() = default;
};
} // namespace ui
