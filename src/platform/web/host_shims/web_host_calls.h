/* Calls of the host layer that the web build's C library does not declare; included before
   every file of the host layer there, and answered in missing_host_calls.cpp. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif
/* Always fails with ENOSYS, so that the host layer takes its next way of claiming a name. */
int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName,
              unsigned int flags);

#ifdef __cplusplus
}
#endif
