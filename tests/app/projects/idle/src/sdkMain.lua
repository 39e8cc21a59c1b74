-- A first script that leaves the director running.
release_print("idle: running")
