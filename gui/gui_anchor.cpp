// Keeps each widget library non-empty while it grows.
