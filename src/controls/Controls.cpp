#include "controls/Controls.h"

namespace varnok {

void TMemo::append(std::string_view message)
{
    text_.append(message);
    text_.append("\r\n\n");
    if (observer())
        observer()->textAppended(message);
}

}  // namespace varnok
