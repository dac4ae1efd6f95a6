A PIPE NODE IN A CONSTANT-HEAD CELL: ONE ROW OF TWO 100 BY 100 CELLS, SECONDS
COLUMN 1 ACTIVE, COLUMN 2 HELD AT 8; NODE 1 FIXED AT 10, NODE 2 IN COLUMN 2
         1         1         2         1         1

         1         0
INTERNAL 1 (FREE) -1
1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
8.0 8.0
       1.0         1       1.0                   0
