// libssh2's process-wide set-up.
//
// libssh2_init and libssh2_exit change global state and must not run while another thread uses
// the library: the recording sweep and the log upload may upload at the same time. The library
// is therefore initialised once, by the first upload of the process, and never torn down (the
// process end releases it).
#pragma once

// Initialises libssh2 on the first call (thread-safe). Returns libssh2_init's result: 0 on
// success; every later call returns the same value.
int EnsureSshLibrary();
