STREAMFLOW DEPLETION: ONE CONFINED LAYER, 161 ROWS, 49 COLUMNS OF 25 BY 25
STREAM IN COLUMN 1, WELL OF 500 IN COLUMN 9 OF ROW 81, T 1000, S 0.2
         1       161        49         4         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       8.0        16       1.2        TR         0
       8.0         8       1.0        TR         0
      16.0         8       1.0        TR         0
      32.0         8       1.0        TR         0
