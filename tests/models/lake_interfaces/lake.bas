LAKE INTERFACE MODEL: TWO LAYERS, THREE ROWS, THREE COLUMNS OF 100 BY 100
LAYER 1 FROM 110 TO 100, LAYER 2 DOWN TO 50; THE LAKE CELL (ROW 2, COLUMN 2, LAYER 1) IS INACTIVE
         2         3         3         1         4

         1         0
INTERNAL 1 (FREE) -1
1 1 1
1 0 1
1 1 1
CONSTANT 1
    -999.0       0.0
CONSTANT      105.0
CONSTANT      105.0
       1.0         1       1.0                   0
