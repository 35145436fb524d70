/*
 * Guards one list with a mutex: add appends, take hands the list over and leaves it empty.
 */
#include "alert/ProgramNotes.h"

#include <utility>

namespace varnok {

void ProgramNotes::add(ProgramNote note)
{
    const std::lock_guard lock(mutex_);
    notes_.push_back(std::move(note));
}

std::vector<ProgramNote> ProgramNotes::take()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

}  // namespace varnok
