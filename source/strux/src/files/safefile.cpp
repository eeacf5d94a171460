// thornvel-gl's file wrappers over the system's descriptors, with the path of each low descriptor kept for messages.
#include "safefile.h"

#include "osd.h"
#include "util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Lives for the process; a slot is filled by an open on its descriptor and emptied by its close.
struct NameSlots
{
    char *names[SAFEFILE_NAME_SLOTS] = {};
} slots;

bool hasSlot(int32_t descriptor)
{
    return descriptor >= 0 && descriptor < SAFEFILE_NAME_SLOTS;
}

void forget(int32_t descriptor)
{
    if (!hasSlot(descriptor))
        return;
    free(slots.names[descriptor]);
    slots.names[descriptor] = nullptr;
}

const char *nameOf(int32_t descriptor)
{
    const char *n = hasSlot(descriptor) ? slots.names[descriptor] : nullptr;
    return n ? n : "";
}

} // namespace

int32_t SafeOpenRead(const char *path, int32_t fileType)
{
    if (fileType != 0 && fileType != 1)
    {
        osdWriteFormatted("SafeOpenRead: Illegal filetype specified\n");
        return -1;
    }
    return SafeFileOpen(path, 0, 256);
}

int32_t SafeFileOpen(const char *path, int32_t flags, int32_t mode)
{
    const int32_t fd = open(path, flags, (mode_t)mode);
    if (fd < 0)
    {
        osdWriteFormatted("Error opening %s: %s\n", path, strerror(errno));
        return fd;
    }
    if (hasSlot(fd))
    {
        char *copy = memoryStrdup(path);
        forget(fd);
        slots.names[fd] = copy;
    }
    return fd;
}

int32_t SafeFileRead(int32_t descriptor, void *buffer, int32_t size)
{
    errno = 0;
    const int32_t got = (int32_t)read(descriptor, buffer, size < 0 ? 0 : (size_t)size);
    if (got == size)
        return got;
    const int error = errno;
    close(descriptor);
    if (hasSlot(descriptor))
        osdWriteFormatted("File read failure %s reading %d bytes from file %s.\n", strerror(error), size,
                          nameOf(descriptor));
    else
        osdWriteFormatted("File read failure %s reading %d bytes.\n", strerror(error), size);
    // The number is free again and may come back for another file: its old name must not follow it.
    forget(descriptor);
    return got;
}

void SafeFileClose(int32_t descriptor)
{
    if (descriptor < 0)
        return;
    if (close(descriptor) != 0)
    {
        if (hasSlot(descriptor))
            osdWriteFormatted("Unable to close file %s\n", nameOf(descriptor));
        else
            osdWriteFormatted("Unable to close file\n");
        return;
    }
    forget(descriptor);
}

int32_t fileDescriptorSize(int32_t descriptor)
{
    struct stat st;
    if (fstat(descriptor, &st) != 0)
        return -1;
    return (int32_t)st.st_size;
}

int32_t SafeFileSize(int32_t descriptor)
{
    if (descriptor < 0)
        return -1;
    return fileDescriptorSize(descriptor);
}

int32_t SafeFilePresent(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? 1 : 0;
}

const char *SafeFileName(int32_t descriptor)
{
    return hasSlot(descriptor) ? slots.names[descriptor] : nullptr;
}
