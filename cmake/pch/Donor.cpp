// The one source of a target that only compiles a precompiled header for other targets to reuse.
