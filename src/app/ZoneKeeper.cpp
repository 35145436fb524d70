/*
 * Hands the saved zones to the form at start, and saves and applies each later choice.
 */
#include "app/ZoneKeeper.h"

#include "app/QtText.h"
#include "app/ZoneFile.h"

namespace varnok {

ZoneKeeper::ZoneKeeper(const FoundSettings& found, TForm1& form)
    : path_(zonesPathBeside(found.path)), fresh_(found.fresh), form_(form)
{
    if (fresh_)
        return;
    if (std::optional<GreyPicture> saved = readZones(path_))
        form_.ignoreZones(std::move(*saved));
    else
        form_.log("無法讀取忽略區域 (" + toUtf8(path_) + ")");
}

bool ZoneKeeper::choose(GreyPicture zones)
{
    // Written before the move below gives the zones away; a fresh run writes nothing and reports
    // success.
    const bool saved = fresh_ || writeZones(path_, zones);
    form_.ignoreZones(std::move(zones));
    return saved;
}

}  // namespace varnok
