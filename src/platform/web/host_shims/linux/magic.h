/* The file system numbers the host layer asks statfs about, for the web build's C library,
   which has no such header. The values are the ones Linux reports. */
#pragma once

#define EXT4_SUPER_MAGIC 0xEF53
#define XFS_SUPER_MAGIC 0x58465342
#define BTRFS_SUPER_MAGIC 0x9123683E
#define TMPFS_MAGIC 0x01021994
#define F2FS_SUPER_MAGIC 0xF2F52010
