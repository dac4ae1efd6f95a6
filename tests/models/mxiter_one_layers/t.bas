TWO CONFINED LAYERS OF ONE ROW AND FOUR COLUMNS, T 100, VERTICAL CONDUCTANCE 100
LAYER 1 HELD AT 10 IN COLUMN 1, LAYER 2 HELD AT 0 IN COLUMN 4
         2         1         4         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1
INTERNAL 1 (FREE) -1
1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 5.0 5.0 5.0
INTERNAL 1.0 (FREE) -1
5.0 5.0 5.0 0.0
       1.0         1       1.0                   0
