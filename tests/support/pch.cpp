// The translation unit that builds the test targets' precompiled header.
