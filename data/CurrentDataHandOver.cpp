/*
 * Holds the one hand-over record, built on first use and shared process-wide.
 */
#include "data/CurrentDataHandOver.h"

namespace x47390_data
{
CurrentDataHandOver& CurrentDataHandOver::get()
{
    static CurrentDataHandOver connection;
    return connection;
}
} // namespace x47390_data
