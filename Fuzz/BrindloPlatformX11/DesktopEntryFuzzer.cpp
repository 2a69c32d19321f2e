// Desktop entry files: any installed application, or the user, may put anything there.
#include "BrindloPlatformX11/DesktopEntry.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<brindlo::DesktopEntry> entry = brindlo::DesktopEntry::parse(contents)) {
        // Locale names come from the environment; the entry's own keys are fair game too.
        for (const QString& locale : entry->localizedNames.keys()) {
            (void)entry->localizedName(locale);
        }
        (void)entry->localizedName(QStringLiteral("sr_RS.UTF-8@latin"));
    }
    return 0;
}
