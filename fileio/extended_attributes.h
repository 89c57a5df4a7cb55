#pragma once

#include <expected>
#include <string>

#include "fileio/file_error.h"

namespace tarnwick {

// Gives the open file `to` the extended attributes of folder/name (folder opened with O_PATH,
// name not a link): its access ACL, user.*, security.* and, for root, trusted.* ones, and takes
// away any it got that the other has not (an ACL inherited from the folder). Fails with the errno
// when one cannot be read, set or taken away, so that the caller can keep the file's own instead.
SystemResult<> CopyExtendedAttributes(int folder, const std::string& name, int to);

}  // namespace tarnwick
