// Binds the handlers of every layer above the script language to the command table.
#pragma once

void CMDbindHandlers();  // at start-up, before the first script runs
