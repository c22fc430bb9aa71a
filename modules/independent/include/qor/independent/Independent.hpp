#pragma once

// Everything libqor-independent exports, for callers that use several parts.
#include "qor/independent/Ascii.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/independent/DatabaseFiles.hpp"
#include "qor/independent/FileNames.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/independent/OptionScanner.hpp"
#include "qor/independent/PlainData.hpp"
#include "qor/independent/PrivateFiles.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/independent/RegularFile.hpp"
#include "qor/independent/WindowsEncodings.hpp"
#include "qor/independent/WriteTarget.hpp"
