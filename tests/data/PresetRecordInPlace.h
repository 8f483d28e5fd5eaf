#pragma once

#include "data/PresetData.h"

#include <new>

namespace testsupport
{
// Makes a record anew where the freed one lay, as an allocator may place a record made after it: views that kept the
// old one apart by its address would take the new one for it.
inline void remakeInPlace(x47390_data::PresetData& record)
{
    record.~PresetData();
    new (&record) x47390_data::PresetData();
}

// The same, as a copy of another record.
inline void remakeInPlace(x47390_data::PresetData& record, const x47390_data::PresetData& copied)
{
    record.~PresetData();
    new (&record) x47390_data::PresetData(copied);
}
} // namespace testsupport
