ROW MODEL R: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
TRANSMISSIVITY 100, COLUMN 1 FIXED, ONE LIST PACKAGE AT COLUMN 11
         1         1        11         1        -1

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT      100.0
       1.0         1       1.0                   0
