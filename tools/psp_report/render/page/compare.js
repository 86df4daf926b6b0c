// The page of two fleets.
