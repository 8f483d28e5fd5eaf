#pragma once

#include "data/ProgramData.h"
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"

#include <functional>

namespace x47390_data
{
// Where the current program, user scale and user octave go the moment they change: the instrument's edit buffer.
// The MIDI layer connects itself here at start-up; until then nothing is handed over.
struct CurrentDataHandOver
{
    std::function<void(const ProgramData&)> program;
    std::function<void(const TuneScaleData&)> tuneScale;
    std::function<void(const TuneOctData&)> tuneOct;

    static CurrentDataHandOver& get();
};
} // namespace x47390_data
