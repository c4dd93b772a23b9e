// What the POSIX fault guard (PosixGuard.cpp) and the library loader (PosixModules.cpp) share;
// seen by those two files only (the platform layer's header view shows Platform.h alone).
#pragma once

namespace Platform {

// True on a thread while the dynamic linker loads or unloads a library for it: a fault then is
// not the guard's to take, since the linker holds its lock and every other thread's load would
// wait for it for good. Initial-exec: the guard's handler reads it on any thread, where a first
// access of a dynamic model's variable could allocate.
extern __attribute__((tls_model("initial-exec"))) thread_local bool inSystemLoader;

} // namespace Platform
