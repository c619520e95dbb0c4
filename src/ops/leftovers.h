#pragma once
// What runs of the setup leave in the temporary folder or the install folder
// when the usual deferred removal could not take it.
#include "core/path.h"
#include "core/switches.h"
#include "payload/container.h"

namespace ks {

// The uninstaller's copies and the web-view folders of earlier runs, named
// with the id of a process that no longer exists (the deferred removal was
// blocked, or the machine went down). Nothing of a process that runs is
// touched. Failures are not reported: the next run tries again.
void remove_leftovers_of_earlier_runs(const Product& product);

// The installed uninstaller that did the uninstall itself, because its copy
// could not be made or started (a policy that blocks programs in the temporary
// folder): once the installation is gone, its own file and then its folder,
// when nothing else is in it, go after this process has ended.
void remove_uninstaller_left_in_place(const Switches& switches, const Product& product);

// In the uninstaller's copy, once the installed uninstaller that started it
// and waited for its status has ended: that uninstaller's file, which it ran
// from and so could not be deleted during the uninstall, and then the install
// folder when nothing else is in it. Only when the installation is gone and
// the file is this product's; failures are logged, the status is given already.
void remove_uninstaller_after_its_run(const Path& dir, const Product& product);

}  // namespace ks
