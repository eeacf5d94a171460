// thornvel-gl's file wrappers: descriptors that remember the path they were opened with, for their messages.
#pragma once

#include <cstdint>

#if THORNVEL_GL
constexpr int32_t SAFEFILE_NAME_SLOTS = 20; // descriptors 0 to 19 remember their path

// Opens the path for reading (file type 0 or 1); the descriptor, or -1 (another type prints why).
int32_t SafeOpenRead(const char *path, int32_t fileType);
// Opens the path with the system's flags and mode; the descriptor, or the negative result after a message.
int32_t SafeFileOpen(const char *path, int32_t flags, int32_t mode);
// Reads exactly size bytes; returns what the system returned. On anything else the descriptor is closed and
// forgotten before the message: the caller must not close it again.
int32_t SafeFileRead(int32_t descriptor, void *buffer, int32_t size);
// Closes the descriptor (negative ones are ignored); a failing close prints and keeps the remembered path.
void SafeFileClose(int32_t descriptor);
// The file's size, -1 for a negative descriptor or when the system cannot tell.
int32_t SafeFileSize(int32_t descriptor);
int32_t fileDescriptorSize(int32_t descriptor);
// 1 when the path exists, else 0.
int32_t SafeFilePresent(const char *path);
// The path remembered for a descriptor, null when none (or the descriptor has no slot).
const char *SafeFileName(int32_t descriptor);
#endif
