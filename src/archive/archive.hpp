// archive.hpp: the public face of the archive layer. Include this one header to mount archives,
// open files through ArchiveFile handles and load whole files.
#pragma once

#include "archive/archive_system.hpp"
#include "archive/directory.hpp"
#include "archive/error_codes.hpp"
#include "archive/file_access.hpp"
#include "archive/inflate_slice.hpp"
