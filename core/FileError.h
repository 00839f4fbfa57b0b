#pragma once

// Why a call on a file failed: the system's error number. The file functions of core/ give it
// rather than a message, since the message names what the caller was doing ("Can not write
// NAME: ...").
struct FileError {
    int Number = 0; // errno; 0 when the system gave none
};
