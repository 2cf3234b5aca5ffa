// Keeps the simulator libraries non-empty while they grow.
