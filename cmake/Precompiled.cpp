// The carrier of a precompiled header set (cmake/Precompiled.cmake): its own code is empty.
