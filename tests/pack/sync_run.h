// A game folder synchronised with a pack on the in-process test site; one
// per case when a table's cases each need a folder of their own.
#pragma once

#include "game_folder.h"
#include "pack_site.h"
#include "support/test_site.h"

namespace tv::test {

struct SyncedFolder : GameFolder {
  TestSite site;
  PackSite pack{site};
};

}  // namespace tv::test
