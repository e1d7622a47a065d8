#pragma once

// The table engine: a session with aliases and passwords, datasets (query and navigational table) and
// the protection of a table file. Each table file is one SQLCipher database holding one table. The
// windows include this one header; each component has its own unit:
//   EngineField        the column kinds and the field: value, display text, conversions
//   EngineDataSet      the dataset's state, current row and navigation; the data source
//   EngineTable        the navigational table: paging by row id, append, edit, post, delete
//   EngineQuery        the query: the statement dialect turned into a bound SELECT, forward stepping
//   EngineSession      the session: aliases, passwords, folders; the engine's start and stop
//   EngineConnections  the open table files a session shares among its datasets
//   EngineRestructure  the connection to a folder and the restructure that protects a table

#include "data/EngineDataSet.h"
#include "data/EngineField.h"
#include "data/EngineQuery.h"
#include "data/EngineRestructure.h"
#include "data/EngineSession.h"
#include "data/EngineTable.h"

// What this header brought in before the split, for the units that lean on it.
#include <QHash>
