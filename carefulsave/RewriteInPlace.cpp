#include "RewriteInPlace.h"

void rewriteInPlace(OpenFile& file, std::span<const unsigned char> bytes) {
    const bool regular = S_ISREG(file.status().st_mode);
    file.writeAll(bytes);
    // A pipe or a device keeps nothing that could be flushed or cut.
    if (regular) {
        file.sync();
        file.truncate(static_cast<off_t>(bytes.size()));
        file.sync();
    }
    file.close();
}
