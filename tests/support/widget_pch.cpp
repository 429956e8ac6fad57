// The object of this target is not used: it exists to build the PCH that the widget tests reuse.
