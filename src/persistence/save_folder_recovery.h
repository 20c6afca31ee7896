#pragma once
// Before a process first touches a data folder, whatever batch a crash interrupted
// there is finished or dropped (see platform::recoverInterruptedCommit). The save
// store calls this at the start of every operation, and so does the save tool, which
// reads and writes files without the store; only the first call per folder works.
namespace persistence {

void recoverSaveFolderOnce();

}  // namespace persistence
