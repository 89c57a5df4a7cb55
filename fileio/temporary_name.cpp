#include "fileio/temporary_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/ending_signals.h"

namespace tarnwick::temporary_name {

bool Make(int folder, const std::string& name, const std::function<bool()>& make) {
    const ending_signals::Deferral deferral;
    const bool made = make();
    const int saved = errno;
    if (made && !ending_signals::KeepName(folder, name)) {
        // Too long to keep: the signal would leave it, so it is not made at all.
        ::unlinkat(folder, name.c_str(), 0);
        errno = ENAMETOOLONG;
        return false;
    }
    errno = saved;
    return made;
}

void Forget() {
    ending_signals::ForgetName();
}

}  // namespace tarnwick::temporary_name
