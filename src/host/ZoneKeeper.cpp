#include "host/ZoneKeeper.h"

#include "host/QtText.h"
#include "host/ZoneFile.h"

namespace varnok {
namespace {

// How soon a zones file that could not be written is said.
constexpr int kDeliveryMs = 200;
// The last write's wait at the end; a program that quits is ended within its
// own bound anyway, whatever the disk does.
constexpr std::chrono::milliseconds kLastWrite{10000};

}  // namespace

ZoneKeeper::ZoneKeeper(const FoundSettings& found, TForm1& form)
    : path_(zonesPathBeside(found.path)), fresh_(found.fresh), form_(form)
{
    QObject::connect(&delivery_, &QTimer::timeout, [this] {
        if (writes_.waitUntilDone(std::chrono::milliseconds(0)))
            delivery_.stop();
        writes_.deliver();
    });
    if (fresh_)
        return;
    if (std::optional<GreyPicture> saved = readZones(path_))
        form_.ignoreZones(std::move(*saved));
    else
        form_.log("無法讀取忽略區域 (" + toUtf8(path_) + ")");
}

ZoneKeeper::~ZoneKeeper()
{
    writes_.waitUntilDone(kLastWrite);
}

void ZoneKeeper::choose(GreyPicture zones, std::function<void()> notSaved)
{
    if (!fresh_) {
        writes_.ask([path = path_, zones] { return writeZones(path, zones); },
                    [notSaved = std::move(notSaved)](bool written) {
                        if (!written && notSaved)
                            notSaved();
                    });
        delivery_.start(kDeliveryMs);
    }
    form_.ignoreZones(std::move(zones));
}

bool ZoneKeeper::waitUntilWritten(std::chrono::milliseconds limit)
{
    const bool written = writes_.waitUntilDone(limit);
    writes_.deliver();
    return written;
}

}  // namespace varnok
