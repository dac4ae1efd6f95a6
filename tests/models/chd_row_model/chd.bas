ROW MODEL R WITH SPECIFIED HEADS: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
TRANSMISSIVITY 100, EVERY CELL ACTIVE, BOTH ENDS HELD BY THE CHD PACKAGE
         1         1        11         1         4

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT       95.0
       1.0         1       1.0                   0
