#pragma once
// Named extended attributes of a file: the user. attributes that hold what
// the shell keeps beside a file (its description in .SUBJECT, for one).

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace crvn::platform {

// Reads the attribute `name` (the part after "user.") of `path` into
// `value`. Returns 0, ENODATA when the file has none of that name, or another
// errno.
int ReadExtendedAttribute(const std::string& path, const std::string& name, std::string& value);
// Writes the attribute `name` (the part after "user.") of `path`, or takes it
// away (nothing to take away counts as success). The owner may change a
// file's user attributes only while it has a write bit: a read-only file is
// lent the owner's write bit for the change. Returns 0 or the errno.
int WriteExtendedAttribute(const std::string& path, const std::string& name,
                           const std::string& value);
int RemoveExtendedAttribute(const std::string& path, const std::string& name);

// listxattr and getxattr for `name` relative to the directory open as
// `directoryFd` (listxattrat and getxattrat, Linux 6.13): a listing reads the
// attributes of its files without walking each one's path again. -1 with
// errno ENOSYS where the kernel lacks the calls (asked only once).
ssize_t ListExtendedAttributesAt(int directoryFd, const char* name, char* buffer, size_t size);
ssize_t GetExtendedAttributeAt(int directoryFd, const char* name, const char* attribute,
                               void* buffer, size_t size);

// The size of the extended-attribute list of `name` in the directory open as
// `directoryFd`: the names (without "user.") and values of its user
// attributes, the attribute record and the directory marker not counted. Read relative to the
// directory where the kernel can (Linux 6.13), else through the path.
uint32_t ExtendedAttributeSizeAt(int directoryFd, const std::string& name, const std::string& path);

}  // namespace crvn::platform
