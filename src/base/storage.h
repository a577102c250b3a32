// Where the row store keeps image rows. The configuration chooses between 2 and 3.
#pragma once

enum StorageKind { STORE_MEMORY = 1, STORE_EMS = 2, STORE_FILE = 3 };
